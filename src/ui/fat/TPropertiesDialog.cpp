#include "ui/fat/TPropertiesDialog.h"

#include "ui/fat/TOptionsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace tarvik::ui {

TPropertiesDialog::TPropertiesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Properties");
    EditName = new QLineEdit;
    EditSize = new QLineEdit;
    EditCluster = new QLineEdit;
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), this);
    EditSize->setValidator(digits);
    EditCluster->setValidator(digits);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow("Name:", EditName);
    layout->addRow("Size (bytes):", EditSize);
    layout->addRow("First cluster:", EditCluster);
    layout->addRow(buttons);
    setMinimumWidth(360);
}

void TPropertiesDialog::SetValues(const QString& name, std::uint32_t size, std::uint32_t cluster, bool folder) {
    EditName->setText(name);
    EditSize->setText(QString::number(size));
    EditSize->setEnabled(!folder);
    EditCluster->setText(QString::number(cluster));
}

QString TPropertiesDialog::Name() const { return EditName->text(); }
std::uint32_t TPropertiesDialog::Size() const { return LeadingNumber(EditSize->text()); }
std::uint32_t TPropertiesDialog::FirstCluster() const { return LeadingNumber(EditCluster->text()); }

}  // namespace tarvik::ui
