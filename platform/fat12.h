// The FAT12 volume now lives with the other diskette parts in platform/disk/.
#pragma once

#include "platform/disk/fat12_volume.h"
