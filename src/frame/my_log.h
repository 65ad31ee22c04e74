#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The frame's log. Info and warnings are written only with the start scene's `useDebug`; errors always.
namespace zembrel::frame::MyLog {

void Info(std::string_view info);
void Warn(std::string_view info);
void Error(std::string_view info);

}  // namespace zembrel::frame::MyLog

namespace zembrel::frame {

// A numbered debug line, "次序< 1 >" and then the texts, written whatever `useDebug` says. The value is only where the
// call comes from.
void PrintNumbered(std::initializer_list<std::string_view> infos);

template <class T>
void print(const T&, std::initializer_list<std::string_view> infos = {}) {
  PrintNumbered(infos);
}

}  // namespace zembrel::frame
