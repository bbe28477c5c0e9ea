#pragma once
#include <string>
// A lower layer reaching up: the check must refuse this line.
#include "engine/high/High.h"
