/* facesightdetector: the face finder behind the facesight element. dlib's HOG frontal face
 * detector and its 68-point shape predictor run on an 8-bit grey picture as it is shown (the
 * element's flip mode); results come back in the grey picture's own coordinates. */
#pragma once

#include <glib.h>

G_BEGIN_DECLS

/* One face as the engine reads it, 576 bytes: 68 points (x, y), the in-plane angle of the
 * eye line in degrees, the head's rotation about x, y and z in degrees (estimates from the
 * landmark geometry), and the face box. */
typedef struct {
    gint32 points[68][2];
    gfloat angle;
    gfloat rotation[3];
    gint32 box[4]; /* x, y, width, height */
} LumiFaceRecord;

G_STATIC_ASSERT(sizeof(LumiFaceRecord) == 576);

#define LUMI_FACE_RECORDS_MAX 16
#define LUMI_FACE_PREDICTOR_FILE "shape_predictor_68_face_landmarks.dat"

typedef struct LumiFaceFinder LumiFaceFinder;

/* Loads the shape predictor (shared by every finder of the process); NULL with error set
 * when the model cannot be read. */
LumiFaceFinder* lumi_face_finder_new(const gchar* predictor_path, GError** error);
void lumi_face_finder_free(LumiFaceFinder* finder);

/* Finds the faces of a grey picture (width x height, rows stride bytes apart) as shown
 * turned or mirrored by flip_mode (0 none, 1 mirrored left-right, 2 mirrored top-bottom,
 * 4 turned 180 degrees, 3 turned 90 degrees clockwise, 5 turned 90 degrees counter-clockwise,
 * -1 turned clockwise then mirrored left-right, -2 turned clockwise then mirrored
 * top-bottom; other values count as 0). Points and boxes are in the grey picture's pixels;
 * angle and rotation as the face appears in the shown picture. Returns the face count (at
 * most max). */
gint lumi_face_finder_run(LumiFaceFinder* finder, const guint8* grey, gint width, gint height, gint stride,
                          gint flip_mode, LumiFaceRecord* records, gint max);

G_END_DECLS
