#include "platform/core/result.h"
