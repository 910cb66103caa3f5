#include "tests/viewing/viewing_fixture.h"
