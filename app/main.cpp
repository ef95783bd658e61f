// lumiscope: the main program.
#include "AppMain.h"
#include "MallocTuning.h"

int main(int argc, char** argv)
{
    lumi::app::keepLargeBlocksMapped();
    lumi::app::limitArenas();
    return lumi::app::run(argc, argv);
}
