// Fuzz target of the model file reader: the first byte picks one of the seven model files,
// the rest becomes that file's plain content (enciphered with the test pass phrase) beside
// valid files for the others; selector 7 writes the bytes as they are as param-4, to reach
// the deciphering itself. Building a detector must either succeed or refuse, never crash.
#include <cstdint>
#include <string>

#include "FacesightFixtures.h"
#include "facesight.h"

using namespace fixtures;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempDir* models = [] {
        useTestPassPhrase();
        auto* dir = new TempDir;
        return dir;
    }();
    static TempDir tmp;
    if (size == 0)
        return 0;
    const int which = data[0] % 8;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    CascadeNets nets;
    std::vector<float> lab(196, 3.0f);
    writeModelFolder(models->path(), &nets, &lab, defaultTinyPredictor());
    const std::string target = models->path() + "/param-" + std::to_string(which == 7 ? 4 : which);
    if (which == 7) {
        std::FILE* f = std::fopen(target.c_str(), "wb");
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
    } else {
        encipherTo(body, target);
    }
    vexaCNN* d = vexaCreateFaceLandmarkDetector(nullptr, models->path().c_str(), tmp.path().c_str());
    vexaDeleteFaceLandmarkDetector(d);
    return 0;
}
