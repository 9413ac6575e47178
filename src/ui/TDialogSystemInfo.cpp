#include "ui/TDialogSystemInfo.h"

#include "app/core/SystemInfoRows.h"
#include "diskio/Helpers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik::ui {

namespace {

QTreeWidget* reportList(const QStringList& captions, const std::vector<int>& widths) {
    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(captions);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < int(widths.size()); ++c) list->setColumnWidth(c, widths[std::size_t(c)]);
    return list;
}

void addRows(QTreeWidget* list, const std::vector<InfoRow>& rows) {
    for (const InfoRow& row : rows)
        new QTreeWidgetItem(list, {QString::fromStdString(row.caption), QString::fromStdString(row.value)});
}

QIcon driveIcon(const QStyle& style, platform::MountKind kind) {
    switch (kind) {
    case platform::MountKind::Removable: return style.standardIcon(QStyle::SP_DriveFDIcon);
    case platform::MountKind::Optical: return style.standardIcon(QStyle::SP_DriveCDIcon);
    case platform::MountKind::Remote: return style.standardIcon(QStyle::SP_DriveNetIcon);
    case platform::MountKind::Fixed: break;
    }
    return style.standardIcon(QStyle::SP_DriveHDIcon);
}

std::optional<DisplayFacts> screenFacts() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return DisplayFacts{screen->geometry().width(), screen->geometry().height(), screen->depth()};
}

}  // namespace

TDialogSystemInfo::TDialogSystemInfo(EngineContext& engine, QWidget* parent) : QDialog(parent) {
    setWindowTitle("System Information");
    PageControl = new QTabWidget;
    ListView1 = reportList({"Parameter", "Value"}, {130, 280});
    ListView2 = reportList({"Parameter", "Value"}, {130, 280});
    ListView3 = reportList({"Name", "File system", "Total size", "Free space"}, {150, 80, 90, 90});
    ListView4 = reportList({"Variable", "Value"}, {150, 400});
    for (int c : {2, 3}) ListView3->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    ListView3->setIconSize(QSize(16, 16));
    PageControl->addTab(ListView1, "Hardware");
    PageControl->addTab(ListView2, "Software");
    PageControl->addTab(ListView3, "Drives");
    PageControl->addTab(ListView4, "Environment");

    ButtonOK = new QPushButton("OK");
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    // Wide enough for the widest page's columns; the border is fixed.
    resize(600, 400);
    setFixedSize(size());
    FormCreate(engine);
}

void TDialogSystemInfo::FormCreate(EngineContext& engine) {
    const platform::SystemFacts facts = platform::ReadSystemFacts();
    const std::uint64_t hertz = IsWindowsNT(engine) ? platform::ReadCpuFrequency() : 0;
    addRows(ListView1, HardwareRows(facts, screenFacts(), hertz));
    addRows(ListView2, SoftwareRows(facts));
    const QLocale locale;
    const NumberFormat format{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
    for (const DriveRow& row : DriveRows(facts, format)) {
        auto* item = new QTreeWidgetItem(ListView3, {QString::fromStdString(row.name), QString::fromStdString(row.fileSystem),
                                                     QString::fromStdString(row.totalSize),
                                                     QString::fromStdString(row.freeSpace)});
        item->setIcon(0, driveIcon(*style(), row.kind));
        for (int c : {2, 3}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    addRows(ListView4, EnvironmentRows(facts.environment));
    // Linux fonts run wider than the widths were made for: a caption column grows to show
    // its texts, up to half the list.
    for (QTreeWidget* list : {ListView1, ListView2, ListView3, ListView4}) {
        int wanted = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            wanted = std::max(wanted, list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(0)));
        wanted += 16 + (list == ListView3 ? list->iconSize().width() + 6 : 0);
        list->setColumnWidth(0, std::max(list->columnWidth(0), std::min(wanted, width() / 2)));
    }
}

bool TDialogSystemInfo::ShowSystemInfo() { return exec() == QDialog::Accepted; }

}  // namespace tarvik::ui
