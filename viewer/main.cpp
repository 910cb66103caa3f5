// glimt: the picture viewer. The host runner builds the virtual PC and hands over to the viewer.
#include "frontends/host/host.h"
#include "viewer/picture.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    viewer::installPictureViewing();
    return frontend::hostMain(argc, argv, "glimt", viewer::programMain);
}
