#include "model/tdemogame.h"
