/*
 * Runs print jobs. PrintWithDialog asks for a printer, has the caller's builder lay out pages on
 * that printer's page layout, and plays the pages. PrintRunner holds a function that can be
 * replaced, and RunPrintJob calls it.
 */
#include "print_output.h"

#include <QPrintDialog>
#include <QPrinter>

namespace qb::print {

TPrintResult PrintWithDialog(QWidget *parent, const QString &jobName, const TDocumentBuilder &build)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageLayout(DefaultPageLayout());
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(jobName);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return TPrintResult::Cancelled;
    // The document is built only after OK, on the layout the dialog left, so a page size chosen
    // there shapes the pages.
    TPrintDocument document(printer.pageLayout());
    build(document);
    const QList<QPicture> &pages = document.Pages();
    // A builder that made no pages gives Failed, not Printed.
    if (pages.isEmpty() || !PlayPages(pages, printer))
        return TPrintResult::Failed;
    return TPrintResult::Printed;
}

TPrintRunner &PrintRunner()
{
    // A function-local static built on first call; assigning through the returned reference
    // changes the runner for every later RunPrintJob.
    static TPrintRunner runner = PrintWithDialog;
    return runner;
}

TPrintResult RunPrintJob(QWidget *parent, const QString &jobName, const TDocumentBuilder &build)
{
    // An empty function gives Failed instead of throwing std::bad_function_call.
    return PrintRunner() ? PrintRunner()(parent, jobName, build) : TPrintResult::Failed;
}

} // namespace qb::print
