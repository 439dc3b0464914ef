#include "crew-kit/CrewVersion.h"
