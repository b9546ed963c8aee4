#include "model/storage.h"
