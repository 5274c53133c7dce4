// platform/data does not link its sql sub-folder, a layer of its own.
#include "platform/data/sql/SqlQuery.h"
