// The sql layer links the data layer around it.
#include "platform/data/ClientDataSet.h"
