#pragma once

#include "framework/window.h"
