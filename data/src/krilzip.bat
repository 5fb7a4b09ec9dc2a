@ECHO OFF
REM Lists a zip archive page by page (q ends the list).
unzip -l %1 | less
