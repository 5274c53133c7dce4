// The runtime reaching up into the generator, by its path and by a relative one.
#include "platform/rtl/Exception.h"
#include "generator/JournalRecords.h"
#include "../../generator/JournalRecords.h"
