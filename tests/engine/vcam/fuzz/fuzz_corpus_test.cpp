// Runs every input of the virtual camera message parser's fuzz corpus through the fuzz target,
// so that each compiler's build (and the sanitizer builds) replays what the fuzzer found.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "EngineTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(VcamProtocolFuzzCorpus, EveryInputIsAnswered)
{
    lumi::test::ensureEngine();
    const QDir corpus(qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/tests/engine/vcam/fuzz/corpus"));
    const QStringList inputs = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty()) << corpus.path().toStdString();
    for (const QString& name : inputs) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                         static_cast<size_t>(bytes.size())), 0)
            << name.toStdString();
    }
}
