// Print jobs to a printer chosen in the print dialog (which also offers
// printing to a PDF file). The windows send their jobs through PrintRunner(),
// so tests can send them to a PDF file instead.
#pragma once

#include "print_document.h"

#include <functional>

class QWidget;

namespace qb::print {

enum class TPrintResult { Printed, Cancelled, Failed };

// Shows the print dialog; on OK builds the document on the chosen printer's
// page layout and prints it (to the printer or the PDF file chosen there).
TPrintResult PrintWithDialog(QWidget *parent, const QString &jobName, const TDocumentBuilder &build);

using TPrintRunner =
    std::function<TPrintResult(QWidget *parent, const QString &jobName, const TDocumentBuilder &build)>;
// The runner the windows use; PrintWithDialog unless replaced.
TPrintRunner &PrintRunner();
// Runs a job through PrintRunner() (Failed when there is none).
TPrintResult RunPrintJob(QWidget *parent, const QString &jobName, const TDocumentBuilder &build);

} // namespace qb::print
