// The detector fixture of the face analysis tests: a model folder of the synthetic networks and
// the tiny predictor in a temporary folder, and a detector made over it that each test's end
// deletes.
#ifndef FACESIGHT_DETECTOR_FIXTURE_H
#define FACESIGHT_DETECTOR_FIXTURE_H

#include <vector>

#include <gtest/gtest.h>

#include "FacesightFixtures.h"
#include "facesight.h"
#include "facesight_internal.h"

namespace fixtures {

class DetectorTest : public ::testing::Test {
protected:
    // Writes the model folder, with the cascade and the 98-point network when given, and makes
    // the detector; call it under ASSERT_NO_FATAL_FAILURE.
    void makeDetector(const CascadeNets* cascade = nullptr, const std::vector<float>* lab = nullptr) {
        useTestPassPhrase();
        writeModelFolder(models.path(), cascade, lab, defaultTinyPredictor());
        d = vexaCreateFaceLandmarkDetector(nullptr, models.path().c_str(), tmp.path().c_str());
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override { vexaDeleteFaceLandmarkDetector(d); }

    TempDir models, tmp;
    vexaCNN* d = nullptr;
};

} // namespace fixtures

#endif // FACESIGHT_DETECTOR_FIXTURE_H
