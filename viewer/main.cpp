// glimt: the picture viewer. The host runner builds the virtual PC and hands over to the viewer.
#include "frontends/host/host.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) { return frontend::hostMain(argc, argv, "glimt", viewer::programMain); }
