#include "model/tmatchgame.h"
