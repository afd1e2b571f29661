import QtQuick
import QtWebEngine
import Quorvalis.Ui

// The lesson page itself. Every event goes to the controller, which also
// decides where the page may navigate; console messages are not logged.
WebEngineView {
    id: view

    required property LessonViewerController controller
    required property string initialUrl

    objectName: "lesson.webView"
    profile: view.controller.environment as WebEngineProfile
    settings.javascriptEnabled: true
    settings.localStorageEnabled: true
    url: view.initialUrl

    Component.onCompleted: view.controller.webViewCreated()
    onJavaScriptConsoleMessage: () => {}
    onLoadProgressChanged: view.controller.progressChanged(view.loadProgress)
    // The domains are WebEngineLoadingInfo's: the view's own list lacks the
    // HTTP status domain, which is how a refused signed link shows. The
    // linter does not see that type's enums.
    // qmllint disable unqualified
    onLoadingChanged: info => {
        const address = info.url.toString();
        if (info.status === WebEngineView.LoadSucceededStatus) {
            view.controller.loadStopped();
        } else if (info.status === WebEngineView.LoadFailedStatus || info.status === WebEngineView.LoadStoppedStatus) {
            if (info.errorDomain === WebEngineLoadingInfo.HttpStatusCodeDomain)
                view.controller.receivedHttpError(address, info.errorCode);
            else if (info.errorDomain === WebEngineLoadingInfo.NoErrorDomain)
                view.controller.loadStopped();
            else
                view.controller.receivedError(address, info.errorString, view.domainName(info.errorDomain));
        }
    }
    onNavigationRequested: request => {
        // Frames inside the page load what the page asks for.
        if (request.isMainFrame && !view.controller.allowNavigation(request.url.toString()))
            request.reject();
    }
    onNewWindowRequested: request => {
        if (view.controller.allowNavigation(request.requestedUrl.toString()))
            view.url = request.requestedUrl;
    }

    function domainName(domain: int): string {
        switch (domain) {
        case WebEngineLoadingInfo.InternalErrorDomain:
            return "InternalErrorDomain";
        case WebEngineLoadingInfo.ConnectionErrorDomain:
            return "ConnectionErrorDomain";
        case WebEngineLoadingInfo.CertificateErrorDomain:
            return "CertificateErrorDomain";
        case WebEngineLoadingInfo.HttpErrorDomain:
            return "HttpErrorDomain";
        case WebEngineLoadingInfo.DnsErrorDomain:
            return "DnsErrorDomain";
        default:
            return "";
        }
    }
    // qmllint enable unqualified

    Connections {
        target: view.controller

        function onReadyStateRequested() {
            view.runJavaScript("document.readyState", result => {
                view.controller.readyStateAnswered(result === undefined || result === null ? "" : String(result));
            });
        }
    }
}
