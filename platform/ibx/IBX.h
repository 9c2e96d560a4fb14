#pragma once
// The database components.
#include "ibx/IBDatabase.h"
#include "ibx/IBDataSets.h"
