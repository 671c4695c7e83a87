/*
 * A QObject that adds nothing beyond an optional parent, which then owns it.
 */
#pragma once
#include <QObject>

class QAVCommandLineHelper : public QObject {
    Q_OBJECT

public:
    explicit QAVCommandLineHelper(QObject* parent = nullptr) : QObject(parent) {}
};
