// "Import Fields": where each field of another program's collection goes.
// One row per source field (its title, an example value and our field it
// goes to, or "(left out)"), opened with the proposal or the mapping last
// used for that kind of collection. Thin: the proposal and the remembering
// are in field_mapping.h.
#pragma once

#include "exchange_dialogs.h"
#include "field_mapping.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTableWidget;

namespace qb::exchange {

class TImportMappingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTitleColumn = 0, kSampleColumn = 1, kTargetColumn = 2;

    TImportMappingDlg(TSourceKind kind, const QString &fileName, QVector<TSourceField> fields,
                      QVector<TTargetField> targets, const TFieldMapping &mapping, const THelpFn &help,
                      QWidget *parent = nullptr);

    QLabel *InfoLabel;
    QTableWidget *FieldTable;
    QPushButton *ProposeBtn, *OKBtn, *CancelBtn, *HelpBtn;

    // The choice of a row's "Goes To" box.
    QComboBox *TargetBox(int row) const;
    // Chooses target `field` (-1 left out) for the source field of a row.
    bool SetTarget(int row, int field);
    TFieldMapping Mapping() const;

private:
    void Show(const TFieldMapping &mapping);

    QVector<TSourceField> fields_;
    QVector<TTargetField> targets_;
};

} // namespace qb::exchange
