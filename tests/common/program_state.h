// The program's process-wide state as it is at start: the settings record,
// the field captions and date formats, the named-template lists, the sort
// order and the filter list. Fixtures reset it so that no test sees what an
// earlier test of the same binary left behind. For tests that link the store.
#pragma once

#include "filter_list.h"
#include "settings.h"
#include "sort_order.h"
#include "template_list.h"

inline void ResetProgramState()
{
    qb::store::Settings() = qb::store::TSettings();
    qb::store::FieldLabels().clear();
    qb::store::DateFormats().clear();
    qb::store::FilterTemplates().Clear();
    qb::store::HeaderTemplates().Clear();
    qb::store::LabelTemplates().Clear();
    qb::store::SortOrder().Reset();
    qb::store::FilterList().ClearConditions();
    qb::store::FilterList().FilterState = qb::store::FilterAllRecords;
    qb::store::SetSortMessagesQuiet(true);
}
