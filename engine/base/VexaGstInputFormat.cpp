/*
 * Gives the format base its destructor out of line, once for all users.
 */
#include "VexaGstInputFormat.h"

InputFormat::~InputFormat() = default;
