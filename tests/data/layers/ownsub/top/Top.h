#pragma once

#include "top/qt/Window.h"
