// "Select Directory...": the target folder and the FAT copy that a save follows. A folder
// tree and a combo box of the chosen folder's ancestors, linked both ways; Label2 shows the
// chosen path; the FAT list is filled by the caller. The dialog lives for the whole run and
// keeps the last chosen folder selected.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace tarvik {
class EngineContext;
}

namespace tarvik::ui {

class TDirSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDirSelectDialog(QWidget* parent = nullptr);

    // Where the warning of a folder that could not be made goes (none: it is not shown).
    const EngineContext* Engine = nullptr;

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QComboBox* ShellComboBox1;  // the chosen folder and the folders above it
    QTreeView* ShellTreeView1;  // folders only, from the file system's root
    QComboBox* ComboBoxFAT;
    QPushButton *ButtonNewFolder, *ButtonOK, *ButtonCancel;

    // Valid after Execute returned true.
    std::uint8_t FatChoice = 0;
    std::string Directory;  // the selected folder's path, as the file system names it

    // Shows the dialog modally after the caller filled and preselected ComboBoxFAT. True when
    // confirmed with a folder selected.
    bool Execute();
    // Selects the folder in the tree (expanding what leads to it); false when it is no folder.
    bool SelectFolder(const QString& path);
    // The folder selected in the tree; empty when none.
    QString SelectedFolder() const;
    // Makes a folder of that name in the selected one and selects it; false with a message
    // when the name is not a plain folder name or the folder cannot be made.
    bool MakeFolder(const QString& name);

public slots:
    // Asks for the new folder's name ("&New folder..."), so recovered files can go into a
    // folder of their own.
    void ButtonNewFolderClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Brings the chosen folder to the middle of the tree once the tree has its real size.
    void showEvent(QShowEvent* event) override;

private:
    void TreeChange();
    void ComboChange(int index);
    void UpdateLabel();

    QFileSystemModel* folders_;
    bool syncing_ = false;
};

}  // namespace tarvik::ui
