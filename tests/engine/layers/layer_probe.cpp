// Compiled by the layers check with one engine layer's compile settings: it includes the header
// named by LAYER_PROBE_HEADER, which builds only when that header's layer is the probing layer
// or one below it.
#include LAYER_PROBE_HEADER

int layerProbe()
{
    return 0;
}
