#pragma once
// Stands where the main panel goes until the panel views exist: the panel background
// with the bound interface's name, serial number and version.
#include <QWidget>

class QLabel;

class MainViewPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit MainViewPlaceholder(QWidget* parent = nullptr);
    ~MainViewPlaceholder() override;

    QString text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QLabel* label_;
};
