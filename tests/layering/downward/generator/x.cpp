// The generator includes its own folder and what it links, through host/core the sql layer
// too; angle-bracket includes and commented-out lines are not read.
#include "x.h"
#include "generator/JournalRecords.h"
#include "general_library/UGnLibre.h"
#include "platform/data/sql/SqlQuery.h"
#include "platform/rtl/Exception.h"
#include <QString>
#include <process_form/window/UNmDelvo.h>
// #include "process_form/window/UNmDelvo.h"
