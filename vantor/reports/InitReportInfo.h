#pragma once

// Makes a new CurrentReport with the default header and footer parameters
// (in the language of the texts) and deletes the temporary results log.
void InitReportInfo();
