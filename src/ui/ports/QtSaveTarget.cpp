#include "ui/ports/QtSaveTarget.h"

#include "ui/TStatusDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tarvik::ui {

std::optional<SaveTarget> QtSaveTarget::ChooseTarget(const std::vector<std::string>& Choices, std::uint8_t Preset) {
    QDialog dialog(browser_);
    dialog.setWindowTitle("Save to");
    auto* folder = new QLineEdit(lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_);
    auto* browse = new QPushButton("&Browse...");
    auto* fat = new QComboBox;  // a list, not an edit: the FAT reading gets an index of it
    for (const std::string& choice : Choices) fat->addItem(QString::fromStdString(choice));
    fat->setCurrentIndex(Preset < fat->count() ? Preset : 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getExistingDirectory(&dialog, "Save to", folder->text());
        if (!chosen.isEmpty()) folder->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(folder, 1);
    row->addWidget(browse);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow("Folder:", row);
    layout->addRow("Use FAT:", fat);
    layout->addRow(buttons);
    dialog.setMinimumWidth(460);
    if (dialog.exec() != QDialog::Accepted || folder->text().isEmpty()) return std::nullopt;
    lastFolder_ = folder->text();
    SaveTarget target;
    target.Folder = folder->text().toStdString();
    target.FatMode = static_cast<std::uint8_t>(std::max(0, fat->currentIndex()));
    return target;
}

Progress* QtSaveTarget::SaveProgress() { return progress_; }

void QtSaveTarget::SetBrowserEnabled(bool Enabled) {
    if (browser_) browser_->setEnabled(Enabled);
}

}  // namespace tarvik::ui
