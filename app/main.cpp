// lumiscope: the main program.
#include "AppMain.h"

int main(int argc, char** argv)
{
    return lumi::app::run(argc, argv);
}
