#include "model/tgame.h"
