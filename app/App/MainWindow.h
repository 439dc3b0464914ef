#pragma once

#include <QMainWindow>

namespace kelvra {

// The one main window. Created by main(); its body comes from the application model's root view.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace kelvra
