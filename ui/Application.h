#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

// The program's application object and its one catching point for errors: an exception that leaves an
// event handler is shown in a critical message box with its own text, and the program goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // What shows an error's text; by default a critical message box over the active window.
    using TErrorHandler = std::function<void(const QString& message)>;
    // Replaces the handler (tests intercept the dialog this way) and answers the previous one.
    static TErrorHandler SetErrorHandler(TErrorHandler handler);

    // Shows an error the way an exception leaving an event handler is shown. Code that catches an error
    // itself (start-up and shutdown steps) reports it through here.
    static void ShowException(const std::exception& error);
    static void ShowError(const QString& message);
};

// Runs an event handler and shows an error that leaves it, as the event loop's catching point would,
// without unwinding through the toolkit's signal delivery.
template <typename THandler>
void ShowingErrors(THandler&& handler) {
    try {
        std::forward<THandler>(handler)();
    } catch (const std::exception& error) {
        Application::ShowException(error);
    }
}
