#pragma once
// The whole data-set layer.
#include "db/DataSet.h"
#include "db/DataSource.h"
