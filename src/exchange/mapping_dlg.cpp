/*
 * Builds the "Import Fields" dialog, with one table row per source field in the order of fields_.
 * Each row shows the field's title tagged with its value kind, a one-line example value and a
 * combo box of target fields. Each combo item carries the record-table field number as its data,
 * with -1 for "(left out)". Show pushes a TFieldMapping into the combos, and Mapping reads them
 * back by row. "Propose Again" builds a new mapping from ProposeTarget over the same fields and
 * targets.
 */
#include "mapping_dlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::exchange {

namespace {

const char *const kLeftOut = "(left out)";

// Only the picture, date, number and address kinds get a suffix. Every other kind returns an empty
// string, which leaves the title bare.
QString KindText(TValueKind kind)
{
    switch (kind) {
    case TValueKind::Image: return QStringLiteral("picture");
    case TValueKind::Date: return QStringLiteral("date");
    case TValueKind::Number: return QStringLiteral("number");
    case TValueKind::Url: return QStringLiteral("address");
    default: return QString();
    }
}

} // namespace

// fields and targets are moved into members because Show, Mapping and the "Propose Again" handler
// read them for as long as the dialog lives.
TImportMappingDlg::TImportMappingDlg(TSourceKind kind, const QString &fileName, QVector<TSourceField> fields,
                                     QVector<TTargetField> targets, const TFieldMapping &mapping,
                                     const THelpFn &help, QWidget *parent)
    : QDialog(parent), fields_(std::move(fields)), targets_(std::move(targets))
{
    setObjectName(QStringLiteral("ImportMappingDlg"));
    setWindowTitle(QStringLiteral("Import Fields"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The label text contains markup, so the file name is escaped to show literally.
    InfoLabel = new QLabel(QStringLiteral("%1 collection <b>%2</b>: choose the field each of its fields goes to.")
                               .arg(SourceKindCaption(kind), fileName.toHtmlEscaped()),
                           this);
    InfoLabel->setWordWrap(true);

    FieldTable = new QTableWidget(int(fields_.size()), 3, this);
    FieldTable->setObjectName(QStringLiteral("FieldTable"));
    FieldTable->setHorizontalHeaderLabels({QStringLiteral("Their Field"), QStringLiteral("Example"), QStringLiteral("Goes To")});
    FieldTable->verticalHeader()->hide();
    FieldTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FieldTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FieldTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FieldTable->setTabKeyNavigation(false);
    for (int row = 0; row < fields_.size(); ++row) {
        const TSourceField &f = fields_[row];
        QString title = f.Title;
        if (const QString k = KindText(f.Kind); !k.isEmpty())
            title += QStringLiteral(" (") + k + QLatin1Char(')');
        auto *titleItem = new QTableWidgetItem(title);
        titleItem->setToolTip(f.Name);
        FieldTable->setItem(row, kTitleColumn, titleItem);
        QString sample = f.Sample;
        // Line breaks become spaces and the cell keeps at most 60 characters. The tooltip holds
        // the whole value.
        sample.replace(QLatin1Char('\n'), QLatin1Char(' '));
        auto *sampleItem = new QTableWidgetItem(sample.left(60));
        sampleItem->setToolTip(f.Sample);
        FieldTable->setItem(row, kSampleColumn, sampleItem);
        auto *box = new QComboBox(FieldTable);
        // Each box is named after its source field, so it can be found by name.
        box->setObjectName(QStringLiteral("Target_") + f.Name);
        // Item 0 always stands for "(left out)", with data -1, so every box has a choice that Show
        // can fall back to.
        box->addItem(QString::fromLatin1(kLeftOut), -1);
        // A picture goes only to a picture field, anything else anywhere but there.
        for (const TTargetField &t : targets_)
            if ((t.Type == 'B') == (f.Kind == TValueKind::Image))
                box->addItem(t.Caption, t.Field);
        FieldTable->setCellWidget(row, kTargetColumn, box);
    }
    FieldTable->horizontalHeader()->setSectionResizeMode(kTitleColumn, QHeaderView::ResizeToContents);
    FieldTable->horizontalHeader()->setSectionResizeMode(kSampleColumn, QHeaderView::Stretch);
    FieldTable->horizontalHeader()->setSectionResizeMode(kTargetColumn, QHeaderView::ResizeToContents);

    ProposeBtn = new QPushButton(QStringLiteral("&Propose Again"), this);
    ProposeBtn->setObjectName(QStringLiteral("ProposeBtn"));
    ProposeBtn->setToolTip(QStringLiteral("Go back to the fields proposed from the names"));
    OKBtn = new QPushButton(QStringLiteral("&Import"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    auto *row = new QHBoxLayout;
    row->addWidget(ProposeBtn);
    row->addStretch();
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    row->addWidget(HelpBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel);
    layout->addWidget(FieldTable, 1);
    layout->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // help is copied into the handler and may be empty, in which case the button does nothing.
    connect(HelpBtn, &QPushButton::clicked, this, [help] {
        if (help)
            help(kImportHelpTopic);
    });
    // The new proposal ignores the remembered mapping and any choices made in the dialog.
    connect(ProposeBtn, &QPushButton::clicked, this, [this] {
        TFieldMapping proposal;
        for (const TSourceField &f : fields_)
            proposal.Set(f.Name, ProposeTarget(f, targets_));
        Show(proposal);
    });
    setProperty("helpTopic", kImportHelpTopic);
    // Show runs after every combo is filled, because SetTarget searches the combos' items.
    Show(mapping);
    resize(720, 520);
    FieldTable->setFocus();
    if (FieldTable->rowCount() > 0)
        FieldTable->selectRow(0);
}

QComboBox *TImportMappingDlg::TargetBox(int row) const
{
    // Returns null when the row has no cell widget or the widget is not a combo box.
    return qobject_cast<QComboBox *>(FieldTable->cellWidget(row, kTargetColumn));
}

bool TImportMappingDlg::SetTarget(int row, int field)
{
    QComboBox *box = TargetBox(row);
    if (!box)
        return false;
    // findData matches item data. A field that was filtered out by type, or that is not a target,
    // gives -1, and the method returns false without changing the box.
    const int index = box->findData(field);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

void TImportMappingDlg::Show(const TFieldMapping &mapping)
{
    // A field the mapping never set gets Target's default of -1. A target the box cannot show
    // falls back to "(left out)".
    for (int row = 0; row < fields_.size(); ++row)
        if (!SetTarget(row, mapping.Target(fields_[row].Name)))
            SetTarget(row, -1);
}

TFieldMapping TImportMappingDlg::Mapping() const
{
    TFieldMapping m;
    // Every row gets an entry, left out ones included as -1. RememberMapping therefore stores "-"
    // for those fields too.
    for (int row = 0; row < fields_.size(); ++row)
        if (QComboBox *box = TargetBox(row))
            m.Set(fields_[row].Name, box->currentData().toInt());
    return m;
}

} // namespace qb::exchange
