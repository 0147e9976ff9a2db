#pragma once
// A window's control by its object name, as the window tests reach them; a test that misses one fails.
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace ostrevia::fixture {

template <class T = QObject>
T* Find(const QObject& parent, const QString& name) {
  T* found = parent.findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name.toStdString();
  return found;
}

template <class T = QObject>
T* Find(const QObject* parent, const QString& name) {
  return Find<T>(*parent, name);
}

}  // namespace ostrevia::fixture
