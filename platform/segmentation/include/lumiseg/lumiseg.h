/* The background remover for C callers (the GStreamer element). */
#ifndef LUMISEG_H
#define LUMISEG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LumisegRemover LumisegRemover;

/* The model file name inside a model folder. */
const char* lumiseg_model_file_name(void);
/* Reads the model of a folder. NULL when it cannot be run; *error (when error is not NULL)
 * then holds the reason, to be released with free(). */
LumisegRemover* lumiseg_remover_new(const char* model_folder, char** error);
void lumiseg_remover_free(LumisegRemover* remover);
/* mode 0 transparent background, 2 blurred background; blur 0 to 1; threshold 0 to 255 or -1. */
void lumiseg_remover_process(LumisegRemover* remover, uint8_t* rgba, int stride, int width, int height, int mode,
                             float blur, int threshold);

#ifdef __cplusplus
}
#endif

#endif
