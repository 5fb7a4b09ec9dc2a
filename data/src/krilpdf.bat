@ECHO OFF
REM A PDF file as text, page by page (q ends it); needs pdftotext (poppler).
pdftotext -layout %1 - | less
