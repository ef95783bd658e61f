/*
 * Speech noise suppression on 10 ms frames of 48 kHz mono audio.
 *
 * Samples are floats at 16-bit scale (-32768 .. 32767). Each call takes one frame of
 * RNNOISE_FRAME_SIZE samples and returns the cleaned frame of the previous call's input
 * (the output is delayed by one frame), together with the probability, 0 to 1, that the
 * frame holds voice. One state serves one stream; states are independent, so different
 * threads may each run their own.
 */
#ifndef LUMI_RNNOISE_H
#define LUMI_RNNOISE_H

#include "rnnoise_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RNNOISE_FRAME_SIZE 480

typedef struct DenoiseState DenoiseState;
typedef struct RNNModel RNNModel;

/* A new state using the built-in suppression model; pass NULL. Returns NULL only when
 * memory runs out. */
RNNOISE_EXPORT DenoiseState *rnnoise_create(RNNModel *model);

/* Releases a state; NULL is ignored. */
RNNOISE_EXPORT void rnnoise_destroy(DenoiseState *st);

/* Cleans one frame: reads RNNOISE_FRAME_SIZE samples from `in` and writes as many to `out`
 * (`out` may equal `in`). Returns the voice probability of the frame. Non-finite input
 * samples count as 0; the output is always finite. */
RNNOISE_EXPORT float rnnoise_process_frame(DenoiseState *st, float *out, const float *in);

#ifdef __cplusplus
}
#endif

#endif
