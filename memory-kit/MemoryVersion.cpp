#include "memory-kit/MemoryVersion.h"
