#pragma once
// Its own row allows what its parent's forbids.
#include "low/Low.h"
