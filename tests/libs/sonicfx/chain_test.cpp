// The effect chain: audio blocks, effect lists, chain effects, documents and the runner.
#include "SignalKit.h"

#include "chain/BaseEffect.h"

#include <gtest/gtest.h>

using namespace sonicfx;

namespace {

// A planar block owning its buffers.
struct Block {
    Block(int channels, int rate, int frames)
        : buffers(channels, std::vector<float>(frames, 0.0f))
        , pointers(channels)
    {
        for (int c = 0; c < channels; ++c)
            pointers[c] = buffers[c].data();
        track.channels = channels;
        track.sampleRate = rate;
        track.frames = frames;
        track.data = pointers.data();
    }
    // Sets a channel's samples (keeping its buffer, which the block points at).
    void set(int c, const std::vector<float> &v) { std::copy(v.begin(), v.end(), buffers[c].begin()); }
    std::vector<std::vector<float>> buffers;
    std::vector<float *> pointers;
    AudioTrack track;
};

TEST(AudioTrack, CopyOwnsIndependentBuffers)
{
    Block b(2, 48000, 480);
    b.set(0, signalkit::sine(480, 48000, 440.0, 0.5f));
    b.set(1, signalkit::whiteNoise(480, 0.1f, 3));
    AudioTrack *copy = b.track.copy();
    ASSERT_EQ(copy->channels, 2);
    ASSERT_EQ(copy->sampleRate, 48000);
    ASSERT_EQ(copy->frames, 480);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NE(copy->data[c], b.track.data[c]);
        EXPECT_EQ(std::vector<float>(copy->data[c], copy->data[c] + 480), b.buffers[c]);
    }
    copy->data[0][10] = 9.0f;
    b.buffers[1][20] = -9.0f;
    EXPECT_NE(b.buffers[0][10], 9.0f);
    EXPECT_NE(copy->data[1][20], -9.0f);
    AudioTrack::freeCopy(copy);
}

TEST(EffectChain, OwnsItsEffectsInOrder)
{
    struct Counted : BaseEffect {
        explicit Counted(int *deleted)
            : BaseEffect(AMPLIFY)
            , deleted(deleted)
        {
        }
        ~Counted() override { ++*deleted; }
        int *deleted;
    };
    int deleted = 0;
    {
        EffectChain chain;
        auto *first = new Counted(&deleted);
        auto *second = new BaseEffect(BaseEffect::ECHO);
        chain.add(first);
        chain.add(second);
        EXPECT_EQ(chain.getEffectCount(), 2u);
        EXPECT_EQ(chain.getEffect(0), first);
        EXPECT_EQ(chain.getEffect(1)->getType(), BaseEffect::ECHO);
        EXPECT_EQ(chain.getEffect(2), nullptr);
        Block b(1, 48000, 4);
        b.set(0, {0.1f, 0.2f, 0.3f, 0.4f});
        second->process(&b.track);  // the base does nothing
        EXPECT_EQ(b.buffers[0], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    }
    EXPECT_EQ(deleted, 1);
}

} // namespace
