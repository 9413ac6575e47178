/*
 * Builds and runs the item properties dialog. Execute copies the caller's public fields into the
 * edits, shows or hides the recoverable share and the read-only facts, sizes the window and runs
 * it modally. On OK, ReadControls parses the edits back into the same fields. The name comes back
 * as typed; cluster and size come back as the leading numbers of their texts, and the size is read
 * at 64 bits only when SizeBits is 64 or more. DetailShown reads a fact back out of the form by
 * its caption.
 */
#include "ui/fat/TItemPropertiesDialog.h"

#include "util/LeadingNumber.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik::ui {

TItemPropertiesDialog::TItemPropertiesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Item properties");
    LabelName = new QLabel("&Name:");
    LabelCluster = new QLabel("&Cluster:");
    LabelSize = new QLabel("&Size:");
    EditName = new QLineEdit;
    EditCluster = new QLineEdit;
    EditSize = new QLineEdit;
    // Plain edits: the value is the number the text starts with, whatever follows it.
    EditCluster->setToolTip("First cluster of the item's data (decimal)");
    EditSize->setToolTip("Size of the file in bytes (decimal)");
    LabelName->setBuddy(EditName);
    LabelCluster->setBuddy(EditCluster);
    LabelSize->setBuddy(EditSize);
    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("Cancel");
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(LabelName, 0, 0);
    grid->addWidget(EditName, 0, 1);
    grid->addWidget(LabelCluster, 1, 0);
    grid->addWidget(EditCluster, 1, 1);
    grid->addWidget(LabelSize, 2, 0);
    grid->addWidget(EditSize, 2, 1);
    LabelRecoverable = new QLabel("Recoverable:");
    TextRecoverable = new QLabel;
    TextRecoverable->setWordWrap(true);  // the dialog keeps its narrow width
    TextRecoverable->setToolTip("Share of the file's clusters still marked free, as each way of reading takes them");
    grid->addWidget(LabelRecoverable, 3, 0);
    grid->addWidget(TextRecoverable, 3, 1);
    grid->setColumnStretch(1, 1);
    DetailsBox = new QWidget;
    detailsForm_ = new QFormLayout(DetailsBox);
    detailsForm_->setContentsMargins(0, 6, 0, 0);
    detailsForm_->setLabelAlignment(Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(DetailsBox);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(272, 178);
    setMinimumWidth(272);
}

bool TItemPropertiesDialog::Execute() {
    EditName->setText(QString::fromStdString(ItemName));
    EditCluster->setText(QString::number(ItemCluster));
    // ReadControls still reads this disabled edit, so a confirmed folder comes back with ItemSize
    // 0.
    EditSize->setText(QString::number(SizeEditable ? ItemSize : 0));
    EditSize->setEnabled(SizeEditable);
    // Both shares must be set for the line to show; with one alone both labels stay hidden.
    const bool rated = RecoverableConsecutive && RecoverableFree;
    LabelRecoverable->setVisible(rated);
    TextRecoverable->setVisible(rated);
    // For example, shares of 75 and 40 read "75% consecutive, 40% free clusters only".
    if (rated)
        TextRecoverable->setText(QString("%1% consecutive, %2% free clusters only")
                                     .arg(int(*RecoverableConsecutive))
                                     .arg(int(*RecoverableFree)));
    ShowDetails();
    // Wide enough for a time with its UTC offset and the share line on one line each; the
    // height follows what is shown.
    setMinimumWidth(Details.empty() ? 272 : 420);
    // The layout is activated first, so the rows just shown or hidden count in the measurements
    // below.
    layout()->activate();
    // heightForWidth is -1 unless the layout depends on the width, as the word-wrapped share label
    // can make it; in that case the height comes from sizeHint.
    resize(minimumWidth(), heightForWidth(minimumWidth()) > 0 ? heightForWidth(minimumWidth()) : sizeHint().height());
    EditName->setFocus();
    EditName->selectAll();
    // Cancel, Escape and the close box return false and leave every field as the caller set it.
    if (exec() != QDialog::Accepted) return false;
    ReadControls();
    return true;
}

void TItemPropertiesDialog::ReadControls() {
    ItemName = EditName->text().toStdString();
    // The cluster is always parsed as 32 bits.
    ItemCluster = LeadingNumber32(EditCluster->text().toStdString());
    const std::string size = EditSize->text().toStdString();
    // Below 64 bits, for example FAT's 32, the size is parsed with the 32-bit reader.
    ItemSize = SizeBits >= 64 ? LeadingNumber64(size) : LeadingNumber32(size);
}

void TItemPropertiesDialog::ShowDetails() {
    while (detailsForm_->rowCount() > 0) detailsForm_->removeRow(0);
    for (const auto& [caption, text] : Details) {
        auto* value = new QLabel(QString::fromStdString(text));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // addRow with a string creates a QLabel for the caption, which DetailShown relies on when
        // it casts the label role.
        detailsForm_->addRow(QString::fromStdString(caption), value);
    }
    // With no facts the box is hidden and takes no room, so the dialog stays at its narrow height.
    DetailsBox->setVisible(!Details.empty());
}

QString TItemPropertiesDialog::DetailShown(const QString& Caption) const {
    for (int row = 0; row < detailsForm_->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(detailsForm_->itemAt(row, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<QLabel*>(detailsForm_->itemAt(row, QFormLayout::FieldRole)->widget());
        // The first row whose caption matches wins; with no match the result is a null QString.
        if (label && value && label->text() == Caption) return value->text();
    }
    return {};
}

}  // namespace tarvik::ui
