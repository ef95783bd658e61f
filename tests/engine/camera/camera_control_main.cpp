// The camera-control tests run against a test camera that the device monitor lists, with the
// fake webcam at its USB location.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "CameraControlFixture.h"
#include "CameraTestMain.h"
#include "EngineTestSupport.h"

int main(int argc, char** argv)
{
    return lumi::test::runWithTestCameras(argc, argv, lumi::test::controlCameraEntry());
}
